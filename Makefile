# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and what it needs, nothing else; the compiler's output goes to a log, shown only
# when the build fails.
run: configure
	@echo "Building the program into $(BUILD)/jubilor/ (the tests and benchmarks are left to make test)."
	@echo "A first build takes a few minutes; its output goes to $(BUILD)/make-run.log."
	@cmake --build $(BUILD) -j $(JOBS) --target jubilor >$(BUILD)/make-run.log 2>&1 || \
		{ tail -n 40 $(BUILD)/make-run.log; echo "The build failed; the whole output is in $(BUILD)/make-run.log."; exit 1; }
	@echo "Starting $(BUILD)/jubilor/jubilor."
	@$(BUILD)/jubilor/jubilor

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

# The benchmark programs only: the build folder also holds their *_autogen folders.
bench: build
	@for b in $(BUILD)/bench/bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; \
	done

clean:
	rm -rf $(BUILD)
