# The two entry points of the README. Everything else is CMake.
BUILD ?= build/release

.PHONY: demo test build bench clean

demo: build
	@mkdir -p build/demo
	cd build/demo && $(CURDIR)/$(BUILD)/tools/quarnscr/quarnscr $(CURDIR)/examples/demo/demo.ss
	@echo "What the script wrote into its trace (build/demo/demo-trace.txt):"
	@grep -av '^[[:space:]]' build/demo/demo-trace.txt

test:
	scripts/test

build:
	scripts/bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j$$(nproc)

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/script_vs_tcl.sh"; bench/script_vs_tcl.sh $(BUILD)

clean:
	rm -rf build
