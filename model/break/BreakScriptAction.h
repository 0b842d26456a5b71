/*
 * Exposes the script file name of a break's script action, reading and writing the model's field
 * directly.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/ScriptAction.h"

namespace lumivex {

class BreakScriptAction : public BreakKindAction<Break::ScriptAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakScriptAction"); }

    // The name crosses as plain text; nothing here checks that such a file exists.
    QString scriptFilename() const { return model().scriptFilename; }
    void setScriptFilename(const QString& value) { model().scriptFilename = value; }
};

}  // namespace lumivex
