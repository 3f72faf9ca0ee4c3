# The two README commands (`make run`, `make test`) and a few helpers.
# Every target installs what it needs first (scripts/install-deps.sh is idempotent).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTANDURA_WERROR=ON
endif

.PHONY: run test build deps serve bench fuzz lint format clean package

deps:
	@./scripts/install-deps.sh

build: deps
	@echo "==> Configuring and building ($(BUILD_DIR))"
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./scripts/run-app.sh $(BUILD_DIR)/app/tandura

serve: build
	@$(BUILD_DIR)/app/tandura --serve

test: build
	@./scripts/run-tests.sh $(BUILD_DIR)

# The Debian package, copied beside this Makefile: install it with `sudo apt install ./tandura_*.deb`.
package: build
	@echo "==> Building the Debian package"
	@rm -f $(BUILD_DIR)/tandura_*.deb
	@cmake --build $(BUILD_DIR) --target package
	@cp $(BUILD_DIR)/tandura_*.deb .
	@ls tandura_*.deb

bench: build
	@./scripts/run-benchmarks.sh $(BUILD_DIR)

# Each libFuzzer target for FUZZ_SECONDS (the test command runs each for 30 s).
FUZZ_SECONDS ?= 300
fuzz: deps
	@./scripts/run-fuzz.sh $(FUZZ_SECONDS) $(BUILD_DIR)-fuzz

lint: deps
	@./scripts/lint.sh

format: deps
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	@npx prettier --write ui e2e

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-fuzz
