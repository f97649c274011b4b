#pragma once

#include "tools/archiver/ZipModule.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Stands in for the Archiver pane during a run: records everything the run does to it and lets a test press Stop
// from inside the event processing, where a click would arrive.
struct RunHarness
{
    QString log;
    QList<bool> enables;
    int overallMaximum = -1;
    QList<int> folderValues;
    QList<int> overallValues;
    QStringList files;
    QList<QPair<int, int>> labelled;
    int ended = 0;
    int pumps = 0;
    std::function<void()> onPump;
    kit::FolderItem source;
    kit::FolderItem destination;

    ZipModule::RunLink link()
    {
        ZipModule::RunLink l;
        l.enableInterface = [this](bool on) { enables.append(on); };
        l.clearLog = [this] { log.clear(); };
        l.appendLog = [this](const QString& text) { log += text; };
        l.setOverallMaximum = [this](int m) { overallMaximum = m; };
        l.setOverallValue = [this](int v) { overallValues.append(v); };
        l.setFolderValue = [this](int v) { folderValues.append(v); };
        l.showFile = [this](const QString& path) { files.append(path); };
        l.rowLabelled = [this](int row, int label) { labelled.append({row, label}); };
        l.runEnded = [this] { ++ended; };
        l.sourceFolder = [this] { return source; };
        l.destinationFolder = [this] { return destination; };
        l.processEvents = [this] {
            ++pumps;
            if (onPump)
                onPump();
        };
        return l;
    }

    // Rows named as given, the ones listed in checked ticked.
    static QList<archivertool::FolderRow> rows(const QStringList& names, const QStringList& checked)
    {
        QList<archivertool::FolderRow> list;
        for (const QString& name : names)
            list.append({name, 0, checked.contains(name)});
        return list;
    }

    // threads 0: the main thread makes every archive itself; more: a pool of that many.
    ZipModule::RunResult run(const QStringList& names, const QStringList& checked, int setLabelIndex = 0, int level = 9,
                             int threads = 0)
    {
        return runRows(rows(names, checked), setLabelIndex, threads, level);
    }
    ZipModule::RunResult runRows(const QList<archivertool::FolderRow>& list, int setLabelIndex, int threads,
                                 int level = 9)
    {
        ZipModule::RunOptions options;
        options.rows = list;
        options.setLabelIndex = setLabelIndex;
        options.level = level;
        options.threads = threads;
        return ZipModule::Run(options, link());
    }

    // The log's lines (split at carriage returns).
    QStringList lines() const { return log.split(QLatin1Char('\r')); }
};
