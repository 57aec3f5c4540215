# The two set-up-to-result commands are `make demo` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: all bootstrap build test demo bench fuzz fuzz-smoke clean linux linux-asan windows test-linux test-asan \
        test-windows test-valgrind web test-web web-demo bench-web

all: build

bootstrap:
	@scripts/bootstrap

# configure and build one preset
define build_preset
	cmake --preset $(1) $(2) >/dev/null
	cmake --build --preset $(1) -j $(JOBS)
endef

linux: bootstrap
	$(call build_preset,linux-i386)

# The Linux build again with AddressSanitizer and UndefinedBehaviorSanitizer.
linux-asan: bootstrap
	$(call build_preset,linux-i386-asan)

windows: bootstrap
	$(call build_preset,windows-i686)

# One WebAssembly module of both libraries, the stand-ins and the runner, and
# its page (build/web-wasm32/bin/page/).
web: bootstrap
	$(call build_preset,web-wasm32)

build: linux linux-asan windows web

test-linux: linux
	ctest --preset linux-i386 -j $(JOBS)

test-asan: linux-asan
	ctest --preset linux-i386-asan -j $(JOBS)

test-windows: windows
	ctest --preset windows-i686 -j $(JOBS)

# The unit tests built for wasm32 under Node, then the page tests in headless
# Chromium (they package pages with the native host and hold the page's
# pixels to the native run's).
test-web: web linux
	ctest --preset web-wasm32 -j $(JOBS)

# The demo host under memcheck on both samples: any invalid read or write, or
# any leak, fails the run.
VALGRIND := valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=definite,indirect,possible
test-valgrind: linux
	$(VALGRIND) build/linux-i386/bin/quorb_host host/samples/demo.qasm >/dev/null
	$(VALGRIND) build/linux-i386/bin/quorb_host --png build/linux-i386/valgrind-draw.png host/samples/draw.qasm \
	  >/dev/null

# Each build installed into a fresh prefix, with hosts built against it
# (scripts/install-test).
.PHONY: test-install
test-install: linux windows
	scripts/install-test linux-i386
	scripts/install-test windows-i686

# A short run of every fuzz target from its seed corpus, the install check and
# the memcheck run of the demo host are part of the tests (first, so that the
# test summaries close the output); every test runs on the plain, the
# sanitized and the Windows build.
test: fuzz-smoke test-install test-valgrind test-linux test-asan test-windows test-web

fuzz-smoke: bootstrap
	$(MAKE) -C fuzz -j $(JOBS) smoke

fuzz: bootstrap
	$(MAKE) -C fuzz -j $(JOBS) long

demo: linux web-demo
	build/linux-i386/bin/quorb_host host/samples/demo.qasm
	build/linux-i386/bin/quorb_host --png build/linux-i386/draw.png host/samples/draw.qasm
	build/linux-i386/bin/quorb_host --png build/linux-i386/game.png --frames 120 host/samples/game/game.qasm
	@echo "The sample game's page is in build/web/: serve it with"
	@echo "    python3 -m http.server -b 127.0.0.1 8000 -d build/web"
	@echo "and open http://127.0.0.1:8000/ in a browser."

# The sample game packaged as a page.
web-demo: linux web
	build/linux-i386/bin/quorb_host --web build/web host/samples/game/game.qasm

bench: bootstrap
	$(call build_preset,linux-i386)
	bench/run build/linux-i386/bin

# The web build against the native one, and the sample game's page.
bench-web: linux web
	bench/web/run

clean:
	rm -rf build
