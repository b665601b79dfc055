#pragma once
// The four files the kill test saves over and over: vondrel's settings file, a pelcora profile, a
// pelcora result file and vondrel's autostart entry, each written through the program's own saving
// code. Every generation of a
// file has its own bytes, with "generation=<n>;" near the start and a length that changes from one
// generation to the next, so a partly written file never passes for a whole one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace hardening {

struct SavedFile {
    const char* relative_path;                   // inside the saver's folder
    QByteArray (*bytes)(qint64 generation);      // the whole file of that generation
};

QByteArray settings_bytes(qint64 generation);
QByteArray profile_file_bytes(qint64 generation);
QByteArray result_bytes(qint64 generation);
QByteArray autostart_bytes(qint64 generation);

inline constexpr std::array<SavedFile, 4> SAVED_FILES{{
    {"vondrel_config.json", &settings_bytes},
    {"profiles/Night.json", &profile_file_bytes},
    {"results/vesk_20261215.csv", &result_bytes},
    {"autostart/vondrel.desktop", &autostart_bytes},
}};

// Saves generation `generation` of SAVED_FILES[index] under `folder` (creating its folder) through the
// program's saving code. False when the save failed.
bool save_file(const QString& folder, std::size_t index, qint64 generation);

// All four files of one generation.
bool save_generation(const QString& folder, qint64 generation);

// "0 saved\n1 saved\n…" (or "failed"): what the saver says of one save of each file.
QByteArray each_file(const char* outcome);

// Files of the user's beside each saved file, with names of every kind that saves once took for
// their own, and one of the suite's temporary form that another user owns (where the test may give
// a file to another user). Each holds its own name.
QStringList put_users_files(const QString& folder);
// The names of those of put_users_files that are not as they were (or gone).
QStringList users_files_changed(const QStringList& put);

// The temporary files of saves of the saved files that stand in their folders now.
QStringList temporaries_beside(const QString& folder);

// The generation a file's bytes name, or none when there is no marker.
std::optional<qint64> generation_of(const QByteArray& bytes);

}  // namespace hardening
