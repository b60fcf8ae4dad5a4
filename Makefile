# The README's commands. Every target first installs what is missing.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: deps configure build test run bench clean configure-windows build-windows build-windows-tests test-windows dist-windows

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Only the wizard and what it links: the tests are not needed to start it.
run: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS) --target tulvex-wizard
	@bash scripts/run-wizard.sh $(BUILD_DIR)/bin/tulvex-wizard

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTULVEX_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j$(JOBS)
	@bash bench/run.sh $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(WINDOWS_DIR)

WINDOWS_DIR = $(BUILD_DIR)-windows

# 64-bit Windows with mingw-w64, into $(WINDOWS_DIR)/bin/: build-windows makes
# the wizard and the console tool only, build-windows-tests everything with
# the tests.
configure-windows:
	@bash scripts/install-deps.sh --windows
	@cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTULVEX_WITH_GUI=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
	  $(CMAKE_FLAGS) >/dev/null

build-windows: configure-windows
	@cmake --build $(WINDOWS_DIR) -j$(JOBS) --target tulvex-wizard tulvex-upgrade

build-windows-tests: configure-windows
	@cmake --build $(WINDOWS_DIR) -j$(JOBS)

# Everything run under Wine on a display of its own, and compared with the
# Linux build's console tool.
test-windows: build build-windows-tests
	@bash scripts/test-windows.sh $(WINDOWS_DIR) $(BUILD_DIR)

# What a Windows user downloads: the zip of both programs and a German
# read-me, and the installer of the same; the same bytes from the same
# commit, with SHA256SUMS beside them.
dist-windows: build-windows
	@bash scripts/dist-windows.sh $(WINDOWS_DIR)

# The package a Debian user installs, $(BUILD_DIR)/tulvex_VERSION_amd64.deb
# (VERSION as project() in CMakeLists.txt defines it).
.PHONY: dist-debian
dist-debian: build
	@bash scripts/install-deps.sh --debian
	@bash scripts/dist-debian.sh $(BUILD_DIR)
