// Cost of the script calls the engine makes every frame and on every event:
// the per-frame "update" call and a short event script run as text.
// items_per_second is the number of calls per second.
#include <benchmark/benchmark.h>

#include "platform/Log.h"
#include "script/LuaVM.h"

namespace {

const char* kLevelScript =
    "elapsed = 0 frames = 0 "
    "function update(dt) elapsed = elapsed + dt frames = frames + 1 end "
    "function buttonPressed(id) lastPressed = id presses = (presses or 0) + 1 end "
    "function getGameText(key, n) return key end";

void UpdateCall(benchmark::State& state) {
    LuaVM vm;
    vm.runString(kLevelScript);
    for (auto _ : state) vm.callFunction("update", "d>", 0.016);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UpdateCall);

void GameTextCall(benchmark::State& state) {
    LuaVM vm;
    vm.runString(kLevelScript);
    const char* text = nullptr;
    for (auto _ : state) {
        vm.callFunction("getGameText", "si>s", "TITLE", 0, &text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GameTextCall);

void EventScriptText(benchmark::State& state) {
    LuaVM vm;
    vm.runString(kLevelScript);
    for (auto _ : state) vm.runString("buttonPressed(\"BUTTON_PLAY\")");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EventScriptText);

void MissingUpdateFunction(benchmark::State& state) {
    setLogEchoToStderr(false);
    LuaVM vm;
    for (auto _ : state) vm.callFunction("update", "d>", 0.016);
    state.SetItemsProcessed(state.iterations());
    setLogEchoToStderr(true);
}
BENCHMARK(MissingUpdateFunction);

}  // namespace

BENCHMARK_MAIN();
