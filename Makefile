# Developer shortcuts; a newcomer only needs ./run.sh and ./test.sh.
.PHONY: run test build bench asan tsan fuzz soak format screenshots clean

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

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 60); see
# scripts/fuzz.sh. New inputs go to build/fuzz/corpus/<name>; the seeds in fuzz/corpus/<name>
# stay as they are.
FUZZ_SECONDS ?= 60
fuzz:
	./scripts/fuzz.sh $(FUZZ_SECONDS)

# The window live on both virtual cameras for SOAK_SECONDS (default 600); see scripts/soak.sh.
SOAK_SECONDS ?= 600
soak:
	./scripts/soak.sh $(SOAK_SECONDS)

# Pictures of the program on Xvfb in build/screenshots (the README shows docs/zkquorin.png).
screenshots:
	./scripts/screenshots.sh

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

clean:
	rm -rf build
