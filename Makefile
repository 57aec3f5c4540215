# The two set-up-to-result commands are `make demo` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: all bootstrap check build test demo bench fuzz fuzz-smoke clean linux linux-asan windows test-linux test-asan \
        test-windows test-valgrind web test-web web-demo bench-web

all: build

bootstrap:
	@scripts/bootstrap

# Every outside command the builds, tests, benchmarks and fuzzing call is
# there (scripts/commands), or the run stops here naming the command and its
# package. Every target below starts with it.
check: bootstrap
	@scripts/check-commands

# configure and build one preset
define build_preset
	cmake --preset $(1) $(2) >/dev/null
	cmake --build --preset $(1) -j $(JOBS)
endef

linux: check
	$(call build_preset,linux-i386)

# The Linux build again with AddressSanitizer and UndefinedBehaviorSanitizer.
linux-asan: check
	$(call build_preset,linux-i386-asan)

windows: check
	$(call build_preset,windows-i686)

# One WebAssembly module of both libraries, the stand-ins and the runner, and
# its page (build/web-wasm32/bin/page/).
web: check
	$(call build_preset,web-wasm32)

build: linux linux-asan windows web

test-linux: linux
	ctest --preset linux-i386 -j $(JOBS)

test-asan: linux-asan
	ctest --preset linux-i386-asan -j $(JOBS)

test-windows: windows
	ctest --preset windows-i686 -j $(JOBS)

# The unit tests built for wasm32 under Node, then the page tests in headless
# Chromium (they package pages with the native runner and hold the page's
# pixels to the native run's).
test-web: web linux
	ctest --preset web-wasm32 -j $(JOBS)

# The runner under memcheck on samples of both forms (the BASIC ones through
# the compiler and the language's run time): any invalid read or write, or
# any leak, fails the run.
VALGRIND := valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=definite,indirect,possible
test-valgrind: linux
	$(VALGRIND) build/linux-i386/bin/quorb run host/samples/demo.qasm >/dev/null
	$(VALGRIND) build/linux-i386/bin/quorb run --png build/linux-i386/valgrind-draw.png host/samples/draw.qasm \
	  >/dev/null
	$(VALGRIND) build/linux-i386/bin/quorb run host/samples/console.bas >/dev/null
	$(VALGRIND) build/linux-i386/bin/quorb run --png build/linux-i386/valgrind-bounce.png --frames 30 \
	  host/samples/bounce.bas >/dev/null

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
test: check fuzz-smoke test-install test-valgrind test-linux test-asan test-windows test-web

fuzz-smoke: check
	$(MAKE) -C fuzz -j $(JOBS) smoke

fuzz: check
	$(MAKE) -C fuzz -j $(JOBS) long

# Builds only the runner (and the libraries it loads) and the page's runner,
# quietly, runs the samples headless, packages the sample game as a page
# and ends with what it made. The builds' output is kept in
# build/demo-build.log and shown only when a build fails.
DEMO := build/linux-i386
DEMO_RUN = $(DEMO)/bin/quorb run
demo: check
	@echo "demo: building quorb (output in build/demo-build.log)"
	@mkdir -p build
	@{ cmake --preset linux-i386 && cmake --build --preset linux-i386 --target quorb -j $(JOBS); } \
	  >build/demo-build.log 2>&1 || { tail -40 build/demo-build.log; exit 1; }
	@echo "demo: building the page's runner (web-wasm32)"
	@{ cmake --preset web-wasm32 && cmake --build --preset web-wasm32 --target quorb_page -j $(JOBS); } \
	  >>build/demo-build.log 2>&1 || { tail -40 build/demo-build.log; exit 1; }
	@echo "demo: host/samples/demo.qasm"
	@$(DEMO_RUN) host/samples/demo.qasm
	@echo "demo: host/samples/draw.qasm"
	@$(DEMO_RUN) --png $(DEMO)/draw.png host/samples/draw.qasm
	@echo "demo: host/samples/game/game.qasm, 120 frames"
	@$(DEMO_RUN) --png $(DEMO)/game.png --frames 120 host/samples/game/game.qasm
	@echo "demo: the BASIC samples"
	@$(DEMO_RUN) host/samples/console.bas
	@for s in bounce paint tiles; do $(DEMO_RUN) --png $(DEMO)/$$s.png --frames 120 host/samples/$$s.bas | tail -1; done
	@$(DEMO_RUN) --png $(DEMO)/game-bas.png --frames 120 host/samples/game/game.bas | tail -1
	@echo "demo: the game's page"
	@$(DEMO)/bin/quorb web host/samples/game/game.qasm -o build/web
	@echo "demo: made"
	@echo "  $(DEMO)/bin/quorb        the runner: quorb run FILE (docs/quorb.md)"
	@echo "  $(DEMO)/draw.png         the drawing sample's screen"
	@echo "  $(DEMO)/game.png         the game (text form) after 120 frames"
	@echo "  $(DEMO)/game-bas.png     the game in BASIC after 120 frames (the same picture)"
	@echo "  $(DEMO)/bounce.png, paint.png, tiles.png   the BASIC toys after 120 frames"
	@echo "  play in a window: $(DEMO)/bin/quorb run host/samples/game/game.bas (or bounce.bas, paint.bas, tiles.bas)"
	@echo "  build/web/               the game as a web page: serve it with"
	@echo "      python3 -m http.server -b 127.0.0.1 8000 -d build/web"
	@echo "    and open http://127.0.0.1:8000/ in a browser"

# The sample game packaged as a page.
web-demo: linux web
	build/linux-i386/bin/quorb web host/samples/game/game.qasm -o build/web

bench: check
	$(call build_preset,linux-i386)
	bench/run build/linux-i386/bin

# The web build against the native one, and the sample game's page.
bench-web: linux web
	bench/web/run

clean:
	rm -rf build
