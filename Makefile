# The front door: each target configures the build when it needs to.
BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

# What `make install` puts under PREFIX; `make uninstall` removes exactly these.
INSTALLED = bin/git-tijiao share/man/man1/git-tijiao.1 \
	share/bash-completion/completions/git-tijiao \
	share/doc/git-tijiao/README.md share/doc/git-tijiao/copyright

.PHONY: build run test install uninstall package clean

build:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)

run: build
	@$(BUILD_DIR)/git-tijiao

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j2

# DESTDIR, when set, is honoured by cmake --install from the environment.
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

uninstall:
	@for f in $(INSTALLED); do rm -fv "$(DESTDIR)$(PREFIX)/$$f"; done
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/git-tijiao" 2>/dev/null || true

package: build
	@cd $(BUILD_DIR) && cpack
	@ls $(BUILD_DIR)/package/*.deb

clean:
	rm -rf $(BUILD_DIR)
