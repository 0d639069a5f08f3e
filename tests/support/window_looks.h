// The main window checked part by part with looks.h: the tool bar, the left panel and every page,
// each page shown in turn as the page switch shows it.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QWidget>

#include <gtest/gtest.h>

#include "find_child.h"
#include "looks.h"
#include "window/mainform.h"

inline void ExpectTheWindowAsDrawn(TfrmMain& w) {
    const QList<QWidget*> parts = {
        FindChild<QFrame>(w, "pnlToolBar"),       FindChild<QFrame>(w, "pnlMainPanel"),
        FindChild<QGroupBox>(w, "gbMode"),        FindChild<QGroupBox>(w, "gbPort"),
        FindChild<QGroupBox>(w, "gbCalibration"), FindChild<QGroupBox>(w, "gbInformation"),
        FindChild<QGroupBox>(w, "gbData")};
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        const bool page = part->isHidden();
        part->show();
        const looks::Faults faults = looks::AllFaults(part);
        EXPECT_TRUE(faults.empty()) << looks::Lines(faults);
        if (page)
            part->hide();
    }
}
