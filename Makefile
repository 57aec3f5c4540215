# The two set-up-to-result commands are `make demo` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: all bootstrap check build test demo bench fuzz fuzz-smoke clean linux linux-asan windows test-linux test-asan \
        test-windows test-valgrind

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

build: linux linux-asan windows

test-linux: linux
	ctest --preset linux-i386 -j $(JOBS)

test-asan: linux-asan
	ctest --preset linux-i386-asan -j $(JOBS)

test-windows: windows
	ctest --preset windows-i686 -j $(JOBS)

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
test: check fuzz-smoke test-install test-valgrind test-linux test-asan test-windows

fuzz-smoke: check
	$(MAKE) -C fuzz -j $(JOBS) smoke

fuzz: check
	$(MAKE) -C fuzz -j $(JOBS) long

demo: check linux
	build/linux-i386/bin/quorb_host host/samples/demo.qasm
	build/linux-i386/bin/quorb_host --png build/linux-i386/draw.png host/samples/draw.qasm
	build/linux-i386/bin/quorb_host --png build/linux-i386/game.png --frames 120 host/samples/game/game.qasm

bench: check
	$(call build_preset,linux-i386)
	bench/run build/linux-i386/bin

clean:
	rm -rf build
