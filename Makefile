# The two commands of the README, plus the benchmarks. Each does its own set-up.
JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run test soak lint bench fuzz deps build-release build-test clean

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)

run: build-release
	@scripts/run-local build/release

# -O0: with the sanitizers, -O1 compiled the tree 1.6 times as long and ran the
# suite only 7% faster, so -O0 makes the shorter build plus run.
build-test: deps
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
	    -DPLIX_SANITIZE=ON -DPLIX_WERROR=ON -DPLIX_BUILD_TESTS=ON
	cmake --build build/test -j $(JOBS)

# Qt's QML engine keeps some allocations until exit; leak reports would be noise.
test: build-test
	QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	    scripts/with-session-bus \
	    ctest --test-dir build/test --output-on-failure -j $(JOBS) --timeout 300

# The exactly-once send soak at length: some 300 sends through plix-cli while the
# service is killed, answers are lost and runs are killed (`make test` runs a
# short form of it).
SOAK_ROUNDS ?= 150
soak: build-test
	PLIX_SOAK_ROUNDS=$(SOAK_ROUNDS) QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	    scripts/with-session-bus \
	    ctest --test-dir build/test --output-on-failure --timeout 1800 -R 'SendSoakTest'

# clang-tidy (.clang-tidy) and the coroutine checks over the product's sources,
# then qmllint over the pages (which `make test` runs too). Not part of `make
# test`: it parses every source again, which takes long on two cores.
lint: build-test
	@scripts/install-deps lint
	scripts/lint-cpp build/test $(JOBS)
	cmake --build build/test --target qmllint

bench: deps
	cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPLIX_BUILD_TESTS=ON -DPLIX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS) --target plix-benchmarks
	QT_QPA_PLATFORM=offscreen scripts/run-benchmarks build/bench

# libFuzzer over the message record schema and merge, over card templates and
# their resolution, then over the image file readers, each for a bounded time.
# The working corpora start from the checked-in seeds and stay in build/fuzz.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps fuzz
	cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr" \
	    -DPLIX_BUILD_TESTS=OFF -DPLIX_BUILD_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target plix-fuzz-message-record plix-fuzz-card-template \
	    plix-fuzz-image-metadata
	mkdir -p build/fuzz/corpus/message_record build/fuzz/corpus/card_template build/fuzz/corpus/image_metadata
	cp -n fuzz/corpus/message_record/* build/fuzz/corpus/message_record/
	cp -n fuzz/corpus/card_template/* build/fuzz/corpus/card_template/
	cp -n fuzz/corpus/image_metadata/* build/fuzz/corpus/image_metadata/
	build/fuzz/fuzz/plix-fuzz-message-record -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	    build/fuzz/corpus/message_record
	build/fuzz/fuzz/plix-fuzz-card-template -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=5 \
	    build/fuzz/corpus/card_template
	build/fuzz/fuzz/plix-fuzz-image-metadata -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	    build/fuzz/corpus/image_metadata

clean:
	rm -rf build
