# make test : install what is missing, build the library, tests and benchmarks, run the tests.
# make asan : the same test suite built with AddressSanitizer and UBSan in build-asan/.
# make waveform : install what is missing, build the command-line host, write waveform.txt with it.
# make fuzz SECONDS=N : build the entries' fuzz target with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and run
#   it for N seconds (default 60) from the seed corpus fuzz/corpus/; FORK=k runs k fuzzing processes (default 1).
JOBS ?= $(shell nproc)
SECONDS ?= 60
FORK ?= 1
FUZZ_FLAGS ?= -max_len=128 -timeout=120 -rss_limit_mb=6000 -malloc_limit_mb=6000 -print_final_stats=1

.PHONY: test asan deps build bench waveform fuzz clean

deps:
	@bash tools/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEOB_SANITIZE=ON -DEOB_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

waveform: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target eobwave_cli
	./build/eobwave --out waveform.txt

fuzz:
	@bash tools/install-deps.sh fuzz
	cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus build-fuzz/findings
	ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 ./build-fuzz/fuzz_entries $(FUZZ_FLAGS) \
	  -max_total_time=$(SECONDS) $(if $(filter-out 1,$(FORK)),-fork=$(FORK)) \
	  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus

bench: build
	./build/bench/eobwave_bench

clean:
	rm -rf build build-asan build-fuzz
