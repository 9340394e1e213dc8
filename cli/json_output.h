// pravikctl --json: one JSON document on standard output and nothing else
// there (messages and questions stay on standard error). The shapes are
// described by docs/pravikctl-json.schema.json; every document carries the
// command and the exit status the tool ends with.
#pragma once

#include "cli/configuration_fields.h"
#include "cli/console_operator.h"

#include "device/task_error.h"
#include "model/config_image.h"
#include "model/firmware_features.h"

#include <optional>

#include <QJsonArray>
#include <QJsonObject>

namespace pravik::cli {

// The document, indented, with a line end; no control character appears
// unescaped (Qt's writer leaves DEL and the C1 range raw).
QByteArray JsonBytes(const QJsonObject& document);

// Writes the document as JsonBytes gives it.
void PrintJson(const QJsonObject& document);

// {"section", "field", "value", "keys"} for each field.
QJsonArray FieldsJson(const std::vector<ConfigurationField>& fields);

// The configuration: kind, channel count, the fields as read prints them and
// the register records the register file of it holds (so that a value no
// field can show is still there as a number).
QJsonObject ConfigurationJson(const ConfigImage& image);

// What identify prints: the device page.
QJsonObject DevicePageJson(const DevicePage& page, const ConfigImage& image);

// The document of identify, read (outFile: --out) and check (outFile: the
// file checked): the exit status, on success the device page or the
// configuration; on a failure the error that ended it, as "errorId" and
// "message" (its text as the console shows it).
void PrintCommandJson(const QString& command, bool ok, const DevicePage& page, const ConfigImage& image,
                      const QString& file, const std::optional<TaskError>& error = {});

// A failure's "errorId": the error's stable word; nothing for a failure
// without an error value.
// "firmwareVersion" ("3.10") and "firmwareBuild" (1): the firmware in one
// form wherever a document names it, beside the "firmware" text each document
// has always had in its own form.
void InsertFirmwareJson(QJsonObject& object, const FirmwareVersion& version);

void InsertErrorJson(QJsonObject& object, const std::optional<TaskError>& error);

// The start of every document: {"command": ..., "exitCode": ...}.
QJsonObject JsonDocument(const QString& command, int exitCode);

}  // namespace pravik::cli
