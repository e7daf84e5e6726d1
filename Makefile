# Front door: `make run` builds and starts the application, `make test` builds and runs every test.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run test test-native test-ui bench soak idle-memory fuzz format clean

all: build

setup:
	@bash tools/setup.sh

ui: setup
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: setup ui $(BUILD)/build.ninja
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)

test-native: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-ui: setup
	@if [ -f ui/package.json ]; then cd ui && npm test && npm run e2e; fi

test: build test-native test-ui
	@echo "all tests passed"

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true
	@if [ -x $(BUILD)/bin/tavrickbramm ]; then echo "== shell"; bash tools/bench-shell.sh $(BUILD); fi

# At least 20 minutes: the application's windows shown, hidden and toggled while the count moves.
soak: build
	@bash tools/soak.sh $(BUILD)

# 12 minutes (IDLE_MINUTES): all six windows shown at a storm count and nothing touched; the web
# process's anonymous memory each minute and its spread after the first 3 minutes.
idle-memory: build
	@bash tools/idle-memory.sh $(BUILD)

fuzz: setup
	@bash tools/fuzz.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	@rm -rf $(BUILD)
