/*
 * Loads a named example document, builds its data loader and loads its data file, then points the
 * host at the loader and copies the document's frame settings and scalar names into it. Failures
 * are recorded as expectations, so construction goes on past them.
 */
#pragma once
// A bundled example document with its data file imported, and a fake main window holding both.
#include "app/DocumentFile.h"
#include "loader/RKorvaDataLoader.h"
#include "support/FakeKorvaHost.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace korva {

struct ImportedExample {
    explicit ImportedExample(const char* name)
    {
        const QString saved = QDir::currentPath();
        const QString path = QStringLiteral(KORVA_SOURCE_DIR "/examples/") + QString::fromLatin1(name);
        EXPECT_EQ(loadfile(path, document), kLoadOk) << name;
        // Restoring the working directory keeps later relative paths unaffected by the load.
        QDir::setCurrent(saved);
        store = std::make_unique<RKorvaDataLoader>(document.ImportFormat, document.DataFileEncoding, 1000000, nullptr);
        EXPECT_EQ(store->AssembleCode(), 0);
        EXPECT_EQ(store->LoadData(document.DataFile), 0);
        host.store = store.get();
        host.frames = document.FrameSetting;
        host.names = document.ScalarName;
    }
    KorvaDocument document;
    std::unique_ptr<RKorvaDataLoader> store;
    // Declared after store, so it is destroyed first while still holding the loader's pointer.
    FakeKorvaHost host;
};

} // namespace korva
