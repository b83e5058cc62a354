# The front door: each target configures the build when it needs to.
BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: build run test install clean

build:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)

run: build
	@$(BUILD_DIR)/git-tijiao

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j2

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)
