# The two commands a newcomer needs: `make run` and `make test`.
# Both install any missing Debian packages first (scripts/install-deps).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

# Wire tests talk to real processes within the line's time windows (35 ms for
# the bootloader); a test that fails once is run again, and fails the suite
# only when it fails twice.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat until-pass:2

clean:
	rm -rf $(BUILD_DIR)
