# Velmora: `make play` installs what is needed and plays; `make test` installs, builds and tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build play test bench test-sanitize fuzz package clean web web-libs web-serve web-test

deps:
	bash tools/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/velmora $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	./$(BUILD)/velmora-bench $(BENCH_ARGS)

test-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) --timeout 600

fuzz: deps
	bash tools/fuzz/run

# The browser build: libraries from Debian's sources (cached in ~/.cache/velmora/web), the page in
# $(WEB_BUILD); see tools/web/README.md.
WEB_BUILD ?= build-web

web-libs: deps
	bash tools/web/build-libs

web: web-libs
	. tools/web/em-env && emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	python3 tools/web/serve $(WEB_BUILD)

web-test: web
	bash tools/web/test $(WEB_TEST_ARGS) $(WEB_BUILD)

# A Release build that never reads the source tree, packed into build-release/velmora_VERSION_ARCH.deb.
package: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DVELMORA_BUILD_TREE_CONTENT=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
	cmake --build build-release -j $(JOBS) --target velmora velmora-man
	cd build-release && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-release $(WEB_BUILD)
