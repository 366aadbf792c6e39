# Developer shortcuts; a newcomer only needs ./run.sh and ./test.sh.
.PHONY: run test build bench asan tsan format clean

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

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

clean:
	rm -rf build
