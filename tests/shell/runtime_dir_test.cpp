// Without XDG_RUNTIME_DIR the single-instance lock and socket go to a folder
// of the user's own in the shared temporary folder, never to one someone
// else prepared there.
#include "shell/runtime_dir.h"
#include "shell/single_instance.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// lstat looks at the path itself and does not follow a link. If it fails, info keeps its zeros and
// the result 0 cannot pass for 0700. The mask drops the file type but keeps the setuid, setgid and
// sticky bits.
mode_t modeOf(const QString &path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

struct Prepared {
    const char *name;
    std::function<void(const QString &path)> prepare; // what is at the folder's path beforehand
    bool accepted;
    bool needsRoot = false; // handing a folder to another user
};

// gtest finds this by argument-dependent lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const Prepared &prepared, std::ostream *os) {
    *os << prepared.name;
}

class PrivateRuntimeFolderTest : public ::testing::TestWithParam<Prepared> {};

TEST_P(PrivateRuntimeFolderTest, IsOursAndPrivateOrRefused) {
    if (GetParam().needsRoot && ::getuid() != 0)
        GTEST_SKIP() << "only root can hand a folder to another user";
    QTemporaryDir temp;
    // The user id is part of the name, so users who share one temporary folder get different
    // paths.
    const QString expected = temp.path() + u"/plix-runtime-"_s + QString::number(::getuid());
    GetParam().prepare(expected);
    const std::optional<QString> folder = plix::shell::privateFolderIn(temp.path());
    // A refusal gives no folder at all, not a substitute under another name.
    if (!GetParam().accepted) {
        EXPECT_EQ(folder, std::nullopt);
        return;
    }
    ASSERT_EQ(folder, expected);
    // Matters most for OursButOpen: prepared with 0777, the folder has to come back narrowed to
    // 0700.
    EXPECT_EQ(modeOf(expected), 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateRuntimeFolderTest,
    ::testing::Values(
        Prepared{"Missing", [](const QString &) {}, true},
        Prepared{"OursAndPrivate", [](const QString &path) { ::mkdir(QFile::encodeName(path).constData(), 0700); },
                 true},
        Prepared{"OursButOpen", [](const QString &path) {
                     ::mkdir(QFile::encodeName(path).constData(), 0700);
                     ::chmod(QFile::encodeName(path).constData(), 0777);
                 }, true},
        Prepared{"AnotherUsers", [](const QString &path) {
                     ::mkdir(QFile::encodeName(path).constData(), 0700);
                     ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ::getuid() + 1, ::getgid()), 0);
                 }, false, true},
        Prepared{"ALink", [](const QString &path) {
                     // The target is a plain folder of our own, so the refusal can only be due to
                     // the link itself.
                     QDir().mkpath(path + u".target"_s);
                     QFile::link(path + u".target"_s, path);
                 }, false},
        Prepared{"AFile", [](const QString &path) {
                     QFile file(path);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SingleInstanceNameTest, WithoutARuntimeDirTheLockSitsInAPrivateFolderOfTheUsers) {
    QTemporaryDir temp;
    QTemporaryDir profile;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    // With XDG_RUNTIME_DIR gone, TMPDIR decides where the temporary folder is, so the test points
    // it at one of its own. Both are changed just around baseName(), because the environment
    // belongs to the whole test process.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString base = plix::shell::SingleInstance::baseName(profile.path());
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);

    // baseName() returns a path prefix for files, so the folder to examine is its parent.
    const QString folder = QFileInfo(base).absolutePath();
    EXPECT_NE(QDir(folder), QDir(temp.path())) << "not straight in the shared temporary folder";
    EXPECT_TRUE(folder.startsWith(temp.path())) << folder.toStdString();
    struct stat info {};
    // Also shows that baseName() has already created the folder and did not merely name it.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

} // namespace
