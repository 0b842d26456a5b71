#pragma once

#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"

#include <QString>

#include <memory>
#include <vector>

namespace lumivex {

// The selector-based layer's face of the break store (its name there is "BreakManager"). It keeps a
// list of break bridges parallel to the store's list, made anew after every change of the store;
// this is the list the scheduler hands to the older layer. Main thread only (checked on load and
// saves).
class BreakManagerBridge {
public:
    using Bridges = std::vector<std::shared_ptr<BreakBridge>>;

    // Around the program's store.
    BreakManagerBridge();
    explicit BreakManagerBridge(std::shared_ptr<BreakManager> manager);
    BreakManagerBridge(const BreakManagerBridge&) = delete;
    BreakManagerBridge& operator=(const BreakManagerBridge&) = delete;

    static std::shared_ptr<BreakManagerBridge> shared();

    const std::shared_ptr<BreakManager>& manager() const { return manager_; }
    // Empty until the store first changes.
    const Bridges& breaks() const { return breaks_; }
    // Replaces the bridge list only; the store's list stays.
    void setBreaks(Bridges breaks) { breaks_ = std::move(breaks); }

    void load();
    void saveBreak(const BreakBridge& breakBridge);
    // Every break, in list order.
    void save();
    void addBreak(const BreakBridge& breakBridge);
    void deleteBreak(const BreakBridge& breakBridge);
    void sortBreaks();
    // The first bridge of the list whose break has the identifier; none when there is none.
    std::shared_ptr<BreakBridge> itemWithIdentifier(const QString& identifier) const;

private:
    void rebuild();

    std::shared_ptr<BreakManager> manager_;
    Bridges breaks_;
    ObservationRegistrar::Token rebuilds_;
};

}  // namespace lumivex
