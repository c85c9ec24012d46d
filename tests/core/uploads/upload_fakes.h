#pragma once

#include "core/async/deferred.h"
#include "core/uploads/storage_transport.h"
#include "core/uploads/upload_signature.h"

#include <QtCore/QList>

#include <functional>
#include <memory>

namespace plix::test {

// Hands out `next` (or throws `failure`) for every signature request.
class FakeSignatures final : public UploadSignatureApi {
public:
    StorageFormSignature next{.host = QStringLiteral("https://storage.example.test/"),
                              .objectKey = QStringLiteral("/message_image/u1/k1/photo.jpg"),
                              .policy = QStringLiteral("policy-secret"),
                              .signature = QStringLiteral("signature-secret"),
                              .accessKeyId = QStringLiteral("access-secret")};
    std::exception_ptr failure;
    QList<SignatureQuery> asked;

    QCoro::Task<StorageFormSignature> requestSignature(SignatureQuery query, AbortSignal) override {
        asked << query;
        if (failure)
            std::rethrow_exception(failure);
        const StorageFormSignature copy = next; // co_return of a member would move it out
        co_return copy;
    }
};

// Records every post; each waits until the test answers it (or its signal aborts).
class FakeStorage final : public StorageTransport {
public:
    struct Pending {
        StorageFormPost post;
        Deferred<StorageAnswer> answer;
    };
    QList<std::shared_ptr<Pending>> posts;

    QCoro::Task<StorageAnswer> post(StorageFormPost post) override {
        auto waiting = std::make_shared<Pending>(Pending{post, {}});
        posts << waiting;
        co_return co_await waiting->answer.wait(post.signal);
    }
};

} // namespace plix::test
