# The two entry points of the README. Everything else is CMake.
BUILD ?= build/release

.PHONY: demo test build bench clean

# With a display the demo opens its window; without one it runs headless on the virtual clock,
# with the keys of examples/demo/headless-keys.txt standing in for the user, and leaves its last
# picture and its sound behind.
comma = ,
DEMO_DIR = $(BUILD)/examples/demo
DEMO_KEYS = $(shell grep -v '^\#' examples/demo/headless-keys.txt | grep . | paste -sd, -)
demo: build
	@cd $(DEMO_DIR) && if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(CURDIR)/$(BUILD)/tools/quarnscr/quarnscr $(CURDIR)/examples/demo/demo.ss; \
	else \
	  echo "No display: the demo runs headless, on the virtual clock$(if $(DEMO_KEYS),$(comma) with the keys $(DEMO_KEYS))."; \
	  $(CURDIR)/$(BUILD)/tools/quarnscr/quarnscr --headless --virtual-clock \
	    $(if $(DEMO_KEYS),--keys "$(DEMO_KEYS)") --screenshot demo-screen.png --audio-out demo-sound.wav \
	    $(CURDIR)/examples/demo/demo.ss && \
	  echo "Its last picture: $(DEMO_DIR)/demo-screen.png" && \
	  echo "Its sound:        $(DEMO_DIR)/demo-sound.wav"; \
	fi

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
