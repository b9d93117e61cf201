// The queue of prints made off the main thread.

#include "engine/common/DeferredPrint.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corelib/Lib.h"
#include "engine/Common.h"
#include "engine/common/CommonLocal.h"

namespace {

std::mutex queueLock;
std::vector<std::pair<deferredPrintKind_t, std::string>> queue;
std::atomic<bool> pending{false};

} // namespace

bool Common_DeferPrint(deferredPrintKind_t kind, const char* text) {
    if (Common_IsMainThread()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(queueLock);
    if (queue.size() < static_cast<size_t>(MAX_DEFERRED_PRINTS)) {
        queue.emplace_back(kind, text != nullptr ? text : "");
        pending = true;
    }
    return true;
}

void Common_DrainDeferredPrints() {
    if (!pending.load() || !Common_IsMainThread()) {
        return;
    }
    std::vector<std::pair<deferredPrintKind_t, std::string>> taken;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        taken.swap(queue);
        pending = false;
    }
    nuCommon* common = nuLib::hostCommon;
    if (common == nullptr) {
        return;
    }
    for (const auto& [kind, text] : taken) {
        if (kind == DEFERRED_WARNING) {
            common->Warning("%s", text.c_str());
        } else {
            common->Printf("%s", text.c_str());
        }
    }
}

void Common_ClearDeferredPrints() {
    std::lock_guard<std::mutex> lock(queueLock);
    queue.clear();
    pending = false;
}
