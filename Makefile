# The README's commands. Every target first installs what is missing.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: deps configure build test run bench clean test-windows

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

run: build
	@bash scripts/run-wizard.sh $(BUILD_DIR)/bin/tulvex-wizard

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTULVEX_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j$(JOBS)
	@bash bench/run.sh $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench

# The core, the console tool and the core's tests built for 64-bit Windows
# and run under Wine.
test-windows: build
	@bash scripts/install-deps.sh --windows
	@cmake -S . -B $(BUILD_DIR)-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTULVEX_WITH_GUI=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)-windows -j$(JOBS)
	@bash scripts/test-windows.sh $(BUILD_DIR)-windows $(BUILD_DIR)
