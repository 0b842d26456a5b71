/*
 * Plays a table of rows against observable objects and checks which property names were announced
 * at each step. Rows with an empty property run only their change; the others run keep, change and
 * change again in that order.
 */
#include "platform/testing/ObservedFields.h"

#include "platform/testing/NotificationRecorder.h"

#include <gtest/gtest.h>

namespace lumivex::testkit {

ObservedField silentEdit(QString label, const Observable& object, std::function<void()> edit) {
    return {&object, QString(), nullptr, std::move(edit), std::move(label)};
}

void expectNotificationsOnlyOnARealChange(const std::vector<ObservedField>& fields) {
    for (const ObservedField& field : fields) {
        const QString name = field.property.isEmpty() ? field.label : field.property;
        SCOPED_TRACE(name.toStdString());
        // Made anew for each row, so its list starts empty.
        NotificationRecorder heard(*field.object);
        if (field.property.isEmpty()) {
            field.change();
            EXPECT_TRUE(heard.properties.isEmpty()) << "an edit in place announced " << heard.properties.join(',').toStdString();
            continue;
        }
        field.keep();
        EXPECT_TRUE(heard.properties.isEmpty()) << "the same value announced " << heard.properties.join(',').toStdString();
        field.change();
        EXPECT_EQ(heard.properties, QStringList{field.property}) << "a new value";
        // The recorder still holds the first announcement, so a list of one entry proves the
        // repeat added nothing.
        field.change();
        EXPECT_EQ(heard.properties, QStringList{field.property}) << "the new value again";
    }
}

}  // namespace lumivex::testkit
