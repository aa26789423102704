# Two commands for a fresh Debian 12 machine:
#   make play   sets everything up and starts the game (headless autoplay without a display)
#   make test   sets everything up and runs every test
# Both install what they need and are quick when it is already there.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test test-asan bench deps clean

deps:
	@./scripts/install-deps

play: deps
	@cmake --preset release > /dev/null
	@cmake --build --preset release --target thornquill -j $(JOBS)
	@./build/release/app/thornquill $(ARGS)

test: deps
	@cmake --preset dev > /dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev -j $(JOBS)

test-asan: deps
	@cmake --preset asan > /dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

bench: deps
	@cmake --preset release -DTHORNQUILL_BENCH=ON > /dev/null
	@cmake --build --preset release -j $(JOBS)
	@./scripts/run-benchmarks build/release

clean:
	rm -rf build
