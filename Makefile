# make test : install what is missing, build the library, tests and benchmarks, run the tests.
# make asan : the same test suite built with AddressSanitizer and UBSan in build-asan/.
# make waveform : install what is missing, build the command-line host, write waveform.txt with it.
JOBS ?= $(shell nproc)

.PHONY: test asan deps build bench waveform clean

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

bench: build
	./build/bench/eobwave_bench

clean:
	rm -rf build build-asan
