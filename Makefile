# Thin entry points; the work is in scripts/.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps web native build clean

run: deps build
	scripts/run

test: deps build
	scripts/test

deps:
	scripts/install-deps

web:
	cd web && npm run build

build: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) dist
