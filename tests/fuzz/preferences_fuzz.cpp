// Fuzz target: the preference file. The bytes are written as preferences.json
// and read by the real store; every typed read is made, one change is saved,
// and the saved file must read back with the change in it.
#include "core/preferences/preference_store.h"
#include "stored_file_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QByteArray bytes = fuzzBytes(data, size);
    checkStoredJson(bytes);
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    {
        PreferenceStore store(path);
        for (const char* key : {"auto_paste_enabled", "theme_mode", "palette_width", "palette_position",
                                "translation_languages", "custom_presets", "transform_hotkeys", "ai_model_config",
                                "pinned_transform_ids", "last_update_check_at"}) {
            const QString name = QString::fromLatin1(key);
            store.contains(name);
            store.getBool(name);
            store.getInt(name);
            store.getDouble(name);
            store.getString(name);
            store.getStringList(name);
            store.getStrings(name);
        }
        store.setString(QStringLiteral("fuzz_marker"), QStringLiteral("saved"));
        store.flush();
    }
    FUZZ_CHECK(PreferenceStore(path).getString(QStringLiteral("fuzz_marker")) == QStringLiteral("saved"));
    // A broken file was moved aside; clear the folder for the next input.
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
    return 0;
}
