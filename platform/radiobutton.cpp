/*
 * Sets or clears a radio button inside guard::ProgramChange. Checking is a plain setChecked.
 * Clearing an unchecked button does nothing. Clearing a checked one switches off its group's
 * exclusivity and the auto-exclusivity of the button's siblings for the one setChecked(false),
 * then switches both back on.
 */
#include "platform/radiobutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QList>
#include <QRadioButton>

#include "platform/application.h"

void SetChecked(QRadioButton* radio, bool checked) {
    guard::ProgramChange([&] {
        if (checked) {
            radio->setChecked(true);
            return;
        }
        if (!radio->isChecked()) {
            return;
        }
        // Qt refuses to clear the checked button of an exclusive set; the set is lifted for
        // this one call.
        QButtonGroup* group = radio->group();
        const bool groupExclusive = group && group->exclusive();
        if (groupExclusive) {
            group->setExclusive(false);
        }
        // Only the buttons found auto-exclusive are collected, so the loop after the uncheck
        // switches on no button that had it off.
        QList<QAbstractButton*> lifted;
        if (QWidget* parent = radio->parentWidget()) {
            for (QAbstractButton* sibling :
                 parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
                if (sibling->autoExclusive()) {
                    sibling->setAutoExclusive(false);
                    lifted.append(sibling);
                }
            }
        } else if (radio->autoExclusive()) {
            radio->setAutoExclusive(false);
            lifted.append(radio);
        }
        radio->setChecked(false);
        for (QAbstractButton* sibling : lifted) {
            sibling->setAutoExclusive(true);
        }
        if (groupExclusive) {
            group->setExclusive(true);
        }
    });
}
