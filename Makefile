# Developer shortcuts; a newcomer only needs ./run.sh and ./test.sh.
.PHONY: run test build bench asan tsan fuzz format screenshots clean

run:
	./run.sh

test:
	./test.sh

build:
	cmake --preset dev >/dev/null && cmake --build --preset dev

bench:
	./scripts/deps.sh
	cmake --preset release >/dev/null && cmake --build --preset release
	for b in build/release/bin/bench_*; do "$$b"; done

asan:
	cmake --preset asan >/dev/null && cmake --build --preset asan && ctest --preset asan

tsan:
	cmake --preset tsan >/dev/null && cmake --build --preset tsan && ctest --preset tsan

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 60). New
# inputs go to build/fuzz/corpus/<name>; the seeds in fuzz/corpus/<name> stay as they are.
FUZZ_SECONDS ?= 60
fuzz:
	cmake --preset fuzz >/dev/null && cmake --build --preset fuzz
	for name in descriptions settings; do \
		mkdir -p build/fuzz/corpus/$$name && \
		build/fuzz/bin/fuzz_$$name build/fuzz/corpus/$$name fuzz/corpus/$$name \
			-max_total_time=$(FUZZ_SECONDS) -max_len=4096 -rss_limit_mb=2048 \
			-artifact_prefix=build/fuzz/ || exit 1; \
	done

# Pictures of the program on Xvfb in build/screenshots (the README shows docs/zkquorin.png).
screenshots:
	./scripts/screenshots.sh

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

clean:
	rm -rf build
