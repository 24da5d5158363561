# Two set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build
BUILD_WIN ?= build-win
JOBS  ?= $(shell nproc)
DEMO  ?= demo

.PHONY: deps configure build run test bench fuzz format clean windows windows-test windows-bench

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@# A new demo directory gets 500 made-up returns (5 % with typical mistakes) to work on.
	@if [ -d $(DEMO) ]; then $(BUILD)/velto init -C $(DEMO) >/dev/null; \
	 else mkdir -p $(DEMO) && $(BUILD)/velto init -C $(DEMO) >/dev/null && $(BUILD)/velto demo 500 -C $(DEMO); fi
	@if [ -x $(BUILD)/velto2012 ]; then cd $(DEMO) && exec ../$(BUILD)/velto2012; \
	 else echo "velto2012 is not built yet; the command-line tool is $(BUILD)/velto"; fi

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers
	@for f in $(BUILD)-fuzz/fuzz/fuzz_*; do [ -f $$f ] && [ -x $$f ] || continue; \
	  $$f -max_total_time=60 -artifact_prefix=$(BUILD)-fuzz/ $(BUILD)-fuzz/corpus-$$(basename $$f) || exit 1; done

# The Windows program, cross-built with MinGW-w64 against Qt built for Windows (cached outside
# the tree), packaged as a zip and an installer in $(BUILD_WIN).
windows:
	@BUILD_WIN=$(BUILD_WIN) JOBS=$(JOBS) scripts/win/build.sh

# The zip tried as an office would use it, then every test of the Windows build, under Wine.
windows-test: windows
	@scripts/win/smoke.sh $(BUILD_WIN)/velto2012-*-win64.zip $(BUILD_WIN)/velto2012-*-win64-setup.exe
	@JOBS=$(JOBS) scripts/win/test.sh $(BUILD_WIN)

# The store and check benchmarks on Linux and under Wine, with their ratios.
windows-bench: build windows
	@scripts/win/bench.sh $(BUILD) $(BUILD_WIN) bench_store bench_check

format:
	@scripts/check-format.sh --fix

clean:
	@rm -rf $(BUILD) $(BUILD)-fuzz $(BUILD_WIN)
