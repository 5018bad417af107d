#include "miscio/deviceconfigfiler.h"

#include "core/exceptions.h"
#include "core/filenames.h"
#include "core/jsonreader.h"
#include "core/savefile.h"
#include "platform/prompter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <sstream>

namespace {

// Appended to every warning, after the exception's text.
QString helpLine()
{
    return QCoreApplication::translate("DeviceConfigFiler", "\n\nFor help with this error please contact\n%1")
        .arg(QString::fromLatin1(kro::kSupportAddress));
}

// Runs the work; an exception it raises is shown in a warning box with the
// caption, the lead line and the exception's text. Returns success.
template <typename Work>
bool reported(const char* caption, const char* lead, Work&& work)
{
    // Only exceptions derived from std::exception are caught; any other kind passes on to the
    // caller. The caption and lead are translated here, in the context that the callers'
    // QT_TRANSLATE_NOOP marks use.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        kro::prompter().warning(nullptr, QCoreApplication::translate("DeviceConfigFiler", caption),
                                QCoreApplication::translate("DeviceConfigFiler", lead) +
                                    QString::fromStdString(e.what()) + helpLine());
        return false;
    }
}

// "Stop" is written with a decimal point; a whole number written without
// one is taken as the same number.
double readStop(const json::List& list)
{
    // The first member named "Stop" that holds an integer is returned as a double: "Stop": 2 gives
    // 2.0. Any other form goes through get<double>.
    for (const json::Scalar& member : list.members)
        if (member.name == "Stop" && member.value.kind() == json::ScalarValue::INT)
            return std::get<std::int32_t>(member.value.value());
    return list.get<double>("Stop");
}

} // namespace

// Stop bits are kept as the number read, by way of readStop. They are not turned into a code here.
void DeviceConfigFiler::readComGroup(const json::List& list, DeviceRecord& record)
{
    record.comPort = list.get<std::string>("Port");
    record.baud = list.get<int>("Baud");
    record.dataBits = list.get<int>("Data");
    record.parity = list.get<std::string>("Parity");
    record.stopBits = readStop(list);
    record.flow = list.get<std::string>("Flow");
}

void DeviceConfigFiler::readTcpipGroup(const json::List& list, DeviceRecord& record)
{
    // Here "Port" is an int; in the COM list it is the port's name, a string.
    record.ip = list.get<std::string>("IP");
    record.tcpPort = list.get<int>("Port");
}

DeviceRecord DeviceConfigFiler::deviceFromGroup(const json::Group& group)
{
    try {
        DeviceRecord record;
        // COM wins whenever a list of that name exists, even if a TCPIP list is present too. Only
        // without COM is TCPIP read.
        const bool hasCom = std::any_of(group.lists.begin(), group.lists.end(),
                                        [](const json::List& l) { return l.name == "COM"; });
        if (hasCom) {
            readComGroup(group.get<json::List>("COM"), record);
            record.tcp = false;
        } else {
            readTcpipGroup(group.get<json::List>("TCPIP"), record);
            record.tcp = true;
        }
        record.label = group.get<json::Scalar>("Label").get<std::string>();
        record.key = group.get<json::Scalar>("Key").get<int>();
        record.slide = group.get<json::Scalar>("Slide").get<int>();
        record.connected = group.get<json::Scalar>("Connected").get<bool>();
        record.linked = group.get<json::Scalar>("Linked").get<bool>();
        record.xColumns = group.get<json::Array>("X-Columns").get();
        record.yColumns = group.get<json::Array>("Y-Columns").get();
        return record;
    } catch (const SCUtilities::scexception& e) {
        // The JSON library's exception is thrown again as a kroexception carrying the same text.
        throw kroexception(std::string(e.what()));
    }
}

bool DeviceConfigFiler::load()
{
    // Cleared first, so after a failed load m_records holds only the devices read before the
    // failing group.
    m_records.clear();
    return reported(QT_TRANSLATE_NOOP("DeviceConfigFiler", "Cannot load config file."),
                    QT_TRANSLATE_NOOP("DeviceConfigFiler", "The config file contains an error.\n"), [&] {
                        // Only a regular file: a FIFO would hold the window
                        // until a writer came.
                        QFile file;
                        QString reason;
                        // A NotRegular reason is used as it stands. A Failed reason gets the path
                        // in front of it.
                        switch (kro::openRegularFile(file, m_path, &reason)) {
                        case kro::RegularFileOpen::Opened:
                            break;
                        case kro::RegularFileOpen::NotRegular:
                            throw kroexception(reason);
                        case kro::RegularFileOpen::Failed:
                            throw kroexception(QCoreApplication::translate("DeviceConfigFiler", "%1: %2")
                                                   .arg(m_path, reason));
                        }
                        // One byte more than the limit is read. A file of exactly kMaxFileBytes
                        // bytes passes, and a longer one is caught without being read in full.
                        const QByteArray bytes = file.read(kMaxFileBytes + 1);
                        if (bytes.size() > kMaxFileBytes)
                            throw kroexception(
                                QCoreApplication::translate("DeviceConfigFiler",
                                                            "%1 is larger than %2 bytes: it is no device file.")
                                    .arg(m_path)
                                    .arg(kMaxFileBytes));
                        json::Document document;
                        json::parseJsonDocument(bytes.toStdString(), m_path.toStdString(), document);
                        // Refused before a single page is built.
                        if (document.size() > std::size_t(kMaxDevices))
                            throw kroexception(QCoreApplication::translate(
                                                   "DeviceConfigFiler",
                                                   "%1 holds %2 devices; the panel holds at most %3.")
                                                   .arg(m_path)
                                                   .arg(document.size())
                                                   .arg(kMaxDevices));
                        // Reserved only after the count check, so the reservation is bounded by
                        // kMaxDevices.
                        m_records.reserve(document.size());
                        for (const json::Group& group : document) {
                            // Every top-level group must be named "Device". One that is not ends
                            // the load, and the devices read before it stay in m_records.
                            if (group.name != "Device")
                                throw kroexception("Exception (DeviceConfigFiler %d): \"%s\" is not a valid device.",
                                                   47, group.name.c_str());
                            m_records.push_back(deviceFromGroup(group));
                        }
                    });
}

// One group per record, in record order. Exactly one of TCPIP and COM is written, chosen by r.tcp,
// so deviceFromGroup reads the same link type back.
json::Document DeviceConfigFiler::toDocument(const std::vector<DeviceRecord>& records)
{
    json::Document document;
    for (const DeviceRecord& r : records) {
        json::Group g("Device");
        g.scalars.emplace_back("Label", json::ScalarValue(r.label));
        if (r.tcp) {
            g.lists.emplace_back("TCPIP", std::vector<json::Scalar>{{"IP", json::ScalarValue(r.ip)},
                                                                    {"Port", json::ScalarValue(r.tcpPort)}});
        } else {
            g.lists.emplace_back("COM", std::vector<json::Scalar>{{"Port", json::ScalarValue(r.comPort)},
                                                                  {"Baud", json::ScalarValue(r.baud)},
                                                                  {"Data", json::ScalarValue(r.dataBits)},
                                                                  {"Parity", json::ScalarValue(r.parity)},
                                                                  {"Stop", json::ScalarValue(r.stopBits)},
                                                                  {"Flow", json::ScalarValue(r.flow)}});
        }
        g.scalars.emplace_back("Key", json::ScalarValue(r.key));
        g.scalars.emplace_back("Slide", json::ScalarValue(r.slide));
        g.scalars.emplace_back("Connected", json::ScalarValue(r.connected));
        g.scalars.emplace_back("Linked", json::ScalarValue(r.linked));
        // The column arrays are written as the records hold them.
        g.arrays.emplace_back("X-Columns", r.xColumns);
        g.arrays.emplace_back("Y-Columns", r.yColumns);
        document.push_back(std::move(g));
    }
    return document;
}

bool DeviceConfigFiler::save() const
{
    return reported(QT_TRANSLATE_NOOP("DeviceConfigFiler", "Cannot save config file."),
                    QT_TRANSLATE_NOOP("DeviceConfigFiler", "Cannot save the config file.\n"), [&] {
                        // The whole text is built in memory before the file is touched. A false
                        // result from writeFileReplacing, with its reason, becomes a kroexception
                        // for reported.
                        std::ostringstream text;
                        json::writeJsonDocument(text, toDocument(m_records));
                        const std::string bytes = text.str();
                        QString why;
                        if (!kro::writeFileReplacing(m_path, QByteArray::fromStdString(bytes), &why))
                            throw kroexception(
                                QCoreApplication::translate("DeviceConfigFiler", "%1: %2").arg(m_path, why));
                    });
}
