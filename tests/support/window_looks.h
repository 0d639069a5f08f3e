// The main window checked part by part with looks.h: the tool bar, the left panel and every page,
// each page shown in turn as the page switch shows it.
#pragma once

#include <QWidget>

#include <gtest/gtest.h>

#include "looks.h"
#include "window/mainform.h"

inline void ExpectTheWindowAsDrawn(TfrmMain& w) {
    const QList<QWidget*> parts = {w.pnlToolBar,    w.pnlMainPanel,  w.gbMode, w.gbPort,
                                   w.gbCalibration, w.gbInformation, w.gbData};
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
