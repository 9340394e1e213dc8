# The two commands a newcomer needs: `make run` and `make test`.
# Both install any missing Debian packages first (scripts/install-deps).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run $(BUILD_DIR)

# Every test runs once: one that fails on a busy machine is a fault of the
# test (or of the code), not bad luck. Wire tests wait for what the peer
# logs rather than for a guessed time, and the bootloader tests, which work
# within the loader's 35 ms read windows, run alone.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The Debian package: $(BUILD_DIR)/pravik_<version>_<arch>.deb, and
# libfwlink-dev_<version>_<arch>.deb for building against Fwlink.
package: build
	@cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
