/*
 * Gathers pointers to the planner window's controls so tests can drive them as a user would.
 * parts() fills one PlannerParts per call. Seven widgets are found by object name through
 * named_part, which ends the run when a name is missing. The five combo boxes come from the
 * window's choice lookup, keyed by their field's label text. result_rows pairs each name from
 * result_names with the window's label for that name, in that order.
 */
#pragma once
// The planner window's controls as a user meets them, found by their object names and through the
// window's lookups, for the window tests.

#include "exposure_model.h"
#include "main_window.h"
#include "profile_combo.h"
#include "text_edit.h"

#include "widgets/combo_box.h"
#include "widgets/line_edit.h"

#include <QLabel>
#include <QtTest>

#include <utility>
#include <vector>

namespace testfixture {

// A plain bundle of pointers into one window's widget tree, usable only while that window lives; a
// default-built PlannerParts holds nulls.
struct PlannerParts {
    QLabel* status = nullptr;
    pelcora::NVTextEdit* calc_notes = nullptr;
    pelcora::NVTextEdit* user_notes = nullptr;
    pelcora::ProfileCombo* profile_combo = nullptr;
    kit::NVLineEdit* profile_name = nullptr;
    kit::NVLineEdit* result_name = nullptr;
    kit::NoScrollComboBox* result_fmt = nullptr;
    kit::NoScrollComboBox* cmb_camera = nullptr;
    kit::NoScrollComboBox* cmb_bortle = nullptr;
    kit::NoScrollComboBox* cmb_binning = nullptr;
    kit::NoScrollComboBox* cmb_filter = nullptr;
    kit::NoScrollComboBox* cmb_seeing = nullptr;
};

template <typename T>
T* named_part(const QWidget& window, const char* name) {
    // findChild searches all descendants by default, so a control nested inside group boxes or
    // layouts is still found.
    T* part = window.findChild<T*>(QString::fromLatin1(name));
    // qFatal ends the whole process rather than failing one test function, so a renamed control
    // stops the run and names the missing object.
    if (!part) qFatal("the planner window has no %s", name);
    return part;
}

inline PlannerParts parts(const pelcora::MainWindow& w) {
    PlannerParts p;
    p.status = named_part<QLabel>(w, "status");
    p.calc_notes = named_part<pelcora::NVTextEdit>(w, "calc_notes");
    p.user_notes = named_part<pelcora::NVTextEdit>(w, "user_notes");
    p.profile_combo = named_part<pelcora::ProfileCombo>(w, "profile_combo");
    p.profile_name = named_part<kit::NVLineEdit>(w, "profile_name");
    p.result_name = named_part<kit::NVLineEdit>(w, "result_name");
    p.result_fmt = named_part<kit::NoScrollComboBox>(w, "result_fmt");
    // Combos are looked up by the visible label text of their field, unlike the widgets above,
    // which go by object name.
    p.cmb_camera = w.choice(QStringLiteral("Camera Type"));
    p.cmb_bortle = w.choice(QStringLiteral("Bortle"));
    p.cmb_binning = w.choice(QStringLiteral("Binning"));
    p.cmb_filter = w.choice(QStringLiteral("Filter Type"));
    p.cmb_seeing = w.choice(QStringLiteral("Seeing"));
    return p;
}

// The value cells of the results panel with their names, in display order.
inline std::vector<std::pair<QString, QLabel*>> result_rows(const pelcora::MainWindow& w) {
    std::vector<std::pair<QString, QLabel*>> rows;
    for (QStringView name : pelcora::result_names()) rows.emplace_back(name.toString(), w.result_label(name.toString()));
    return rows;
}

}  // namespace testfixture
