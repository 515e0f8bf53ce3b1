/*
 * Reads a station's details from a small text file, either INI or JSON, and compares stations and
 * lists what they lack. ReadStationFile bounds, decodes and sniffs the text, then hands it to one
 * of two readers that fill a fresh StationInfo. Both map names through KeyOf and store numbers
 * through SetNumber, so ranges and faults are the same in either format. The sampling area is
 * judged only after the last key, since a beam's length and width arrive separately. An empty
 * fault text means success throughout.
 */
#include "data/Station.h"

#include "data/Printable.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>

namespace tropolux {

namespace {

// NaN stands for "not set" and is unequal to itself, so a plain == would make two stations without
// a latitude differ.
bool SameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A station file holds five short lines; anything much larger is the wrong
// file, and is not read into memory whole.
constexpr qint64 MostStationFileBytes = 64 * 1024;

// The keys a station file may hold, as the file names them.
enum class Key { Name, Latitude, Longitude, Altitude, Institution, SamplingArea, BeamLength, BeamWidth, Unknown };

Key KeyOf(const QString& name)
{
    // Blanks around the name and its case do not matter: " Latitude " is the same key as
    // "latitude".
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("name"))
        return Key::Name;
    if (key == QLatin1String("latitude"))
        return Key::Latitude;
    if (key == QLatin1String("longitude"))
        return Key::Longitude;
    if (key == QLatin1String("altitude"))
        return Key::Altitude;
    if (key == QLatin1String("institution"))
        return Key::Institution;
    if (key == QLatin1String("sampling_area"))
        return Key::SamplingArea;
    if (key == QLatin1String("beam_length"))
        return Key::BeamLength;
    if (key == QLatin1String("beam_width"))
        return Key::BeamWidth;
    return Key::Unknown;
}

// Sets one number of the station after checking its range; a German fault
// (without the file's name) when it is out of it.
QString SetNumber(StationInfo& station, Key key, double value)
{
    // This has to come before the ranges: comparisons with NaN are false, so a NaN would slip past
    // both limits and then read as "not set".
    if (!std::isfinite(value))
        return QStringLiteral("der Wert ist keine endliche Zahl");
    // The first arg call fills %1 and %2 together, the second puts the limit into both places of
    // %3. A latitude of 95 gives "die Breite 95 liegt nicht zwischen -90 und 90 Grad".
    const auto outside = [](const char* what, double number, int most) {
        return QStringLiteral("%1 %2 liegt nicht zwischen -%3 und %3 Grad")
            .arg(QString::fromUtf8(what), QLocale::c().toString(number, 'g', 12))
            .arg(most);
    };
    switch (key) {
    case Key::Latitude:
        if (value < -90 || value > 90)
            return outside("die Breite", value, 90);
        station.latitude = value;
        break;
    case Key::Longitude:
        if (value < -180 || value > 180)
            return outside("die Länge", value, 180);
        station.longitude = value;
        break;
    case Key::Altitude:
        // No range beyond being finite; a station below sea level has a negative altitude.
        station.altitude = value;
        break;
    case Key::SamplingArea:
    case Key::BeamLength:
    case Key::BeamWidth: {
        SamplingArea& area = station.samplingArea;
        const auto wanted = key == Key::SamplingArea ? SamplingArea::Kind::Fixed : SamplingArea::Kind::Beam;
        // The first area key fixes the kind, and a key of the other kind is then refused in
        // whichever order they come. With sampling_area read first, beam_length finds Fixed where
        // it wants Beam.
        if (area.kind != SamplingArea::Kind::Unset && area.kind != wanted)
            return QStringLiteral("sampling_area schließt beam_length und beam_width aus: die Messfläche ist "
                                  "entweder fest oder ein Lichtband");
        // One beam key is enough to make the kind Beam. After beam_length alone the width is still
        // 0, which ReadStationFile notices at the end.
        area.kind = wanted;
        (key == Key::SamplingArea ? area.squareCentimetres
         : key == Key::BeamLength ? area.beamLengthMm
                                  : area.beamWidthMm) = value;
        break;
    }
    // The readers deal with names, institutions and unknown keys themselves, so none of these gets
    // here.
    default:
        break;
    }
    return {};
}

QString UnknownKey(const QString& key)
{
    return QStringLiteral("unbekannter Schlüssel „%1“ (bekannt sind name, latitude, longitude, altitude, institution, "
                          "sampling_area, beam_length, beam_width)")
        .arg(PrintableName(key));
}

// A number as a person writes it in a station file: with a decimal point,
// or a decimal comma as German habit has it.
bool ParseNumber(QString text, double& value)
{
    text = text.trimmed();
    // A comma counts as the decimal sign only when it is the sole one and there is no point:
    // "48,25" becomes 48.25, while "1,2,3" is passed on unchanged.
    if (!text.contains(QLatin1Char('.')) && text.count(QLatin1Char(',')) == 1)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // `value` is written even when the text is no number, so only the returned flag tells whether
    // it may be used.
    value = QLocale::c().toDouble(text, &ok);
    return ok;
}

// A small INI file: "key = value" lines, at the top or in a [station]
// section, with ";" or "#" starting a comment line. Any other section is
// refused rather than passed over: "[staton]" would otherwise leave the
// station empty without a word. Read by hand rather
// than through QSettings, which takes any text, turns "a, b" into a list
// and cannot say in which line a fault is.
QString ReadIni(const QString& text, StationInfo& station)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Turns true at the first known key, even one whose number is left empty; sections and
    // comments alone do not count.
    bool any = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Blank and comment lines keep their place in `lines`, so i + 1 is the line an editor
        // shows.
        const QString where = QStringLiteral("Zeile %1: ").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return where + QStringLiteral("„%1“ ist kein Abschnitt der Form [station]").arg(PrintableName(line));
            const QString section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QLatin1String("station"), Qt::CaseInsensitive) != 0)
                return where + QStringLiteral("unbekannter Abschnitt „[%1]“ (bekannt ist [station])").arg(PrintableName(section));
            // A [station] heading changes nothing in how the following lines are read; it is only
            // checked and passed over.
            continue;
        }
        // Splits at the first "=", so the value may contain further ones.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return where + QStringLiteral("„%1“ hat nicht die Form „Schlüssel = Wert“").arg(PrintableName(line.left(60)));
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // Takes off one pair of quotes. The length is checked because a lone quote both starts and
        // ends the text and is no pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const Key key = KeyOf(name);
        switch (key) {
        case Key::Unknown:
            return where + UnknownKey(name);
        case Key::Name:
            station.name = value;
            break;
        case Key::Institution:
            station.institution = value;
            break;
        default: {
            if (value.isEmpty())
                break; // left open, as if it were not there
            double number = 0;
            if (!ParseNumber(value, number))
                return where + QStringLiteral("„%1“ ist keine Zahl (%2)").arg(PrintableName(value.left(60)), name.trimmed());
            if (const QString fault = SetNumber(station, key, number); !fault.isEmpty())
                return where + fault;
        }
        }
        any = true;
    }
    return any ? QString() : QStringLiteral("sie enthält keine Angaben zur Station (name, latitude, longitude, altitude, institution)");
}

QString ReadJson(const QByteArray& bytes, StationInfo& station)
{
    // The caller passes only text that starts with "{", so valid JSON has an object at its root
    // here.
    QJsonParseError parsed {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return QStringLiteral("kein gültiges JSON bei Zeichen %1 (%2)").arg(parsed.offset).arg(parsed.errorString());
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return QStringLiteral("sie enthält keine Angaben zur Station (name, latitude, longitude, altitude, institution)");
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Key key = KeyOf(it.key());
        const QJsonValue value = it.value();
        // Tested before null: a misspelt key is refused even when its value is left open.
        if (key == Key::Unknown)
            return UnknownKey(it.key());
        if (value.isNull())
            continue; // left open
        if (key == Key::Name || key == Key::Institution) {
            if (!value.isString())
                return QStringLiteral("„%1“ muss ein Text in Anführungszeichen sein").arg(it.key());
            (key == Key::Name ? station.name : station.institution) = value.toString();
            continue;
        }
        // Stricter than the INI reader: a number in quotes, such as "48.25", is a string in JSON
        // and is refused.
        if (!value.isDouble())
            return QStringLiteral("„%1“ muss eine Zahl sein").arg(it.key());
        if (const QString fault = SetNumber(station, key, value.toDouble()); !fault.isEmpty())
            return fault;
    }
    return {};
}

} // namespace

bool StationInfo::operator==(const StationInfo& other) const
{
    return name == other.name && SameNumber(latitude, other.latitude) && SameNumber(longitude, other.longitude)
        && SameNumber(altitude, other.altitude) && institution == other.institution
        && samplingArea == other.samplingArea;
}

// An empty or blank text counts as missing, as does a NaN. The sampling area is not listed here;
// its own isSet tells that.
QStringList StationInfo::missing() const
{
    QStringList names;
    if (name.trimmed().isEmpty())
        names << QStringLiteral("Stationsname");
    if (std::isnan(latitude))
        names << QStringLiteral("Breite");
    if (std::isnan(longitude))
        names << QStringLiteral("Länge");
    if (std::isnan(altitude))
        names << QStringLiteral("Höhe");
    if (institution.trimmed().isEmpty())
        names << QStringLiteral("Institution");
    return names;
}

bool ReadStationFile(const QString& path, StationInfo& station, QString* error)
{
    // Fault texts come without a full stop, because the sentence built here adds it. `error` may
    // be null; the result is false all the same.
    const auto fail = [&](const QString& fault) {
        if (error)
            *error = QStringLiteral("Die Stationsdatei „%1“ ist nicht zu gebrauchen: %2.").arg(PrintableName(path), fault);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("sie lässt sich nicht öffnen (%1)").arg(file.errorString()));
    // Asks for one byte more than allowed, which tells a file of exactly 65536 bytes from a larger
    // one without reading the rest.
    const QByteArray bytes = file.read(MostStationFileBytes + 1);
    if (bytes.size() > MostStationFileBytes)
        return fail(QStringLiteral("sie ist größer als %1 KiB; eine Stationsdatei hat nur wenige Zeilen")
                        .arg(MostStationFileBytes / 1024));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return fail(QStringLiteral("sie ist nicht in UTF-8 geschrieben"));
    // A byte order mark left at the front would hide the "{" that picks the JSON reader, and in an
    // INI file it would become part of the first key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(QLatin1Char('\r'));

    // Read into a copy: a file with a fault leaves the station as it was.
    StationInfo read;
    // The trimmed copy serves for telling the formats apart and for JSON. ReadIni gets the
    // untrimmed text, because dropping blank lines at the top would shift the line numbers in its
    // messages.
    const QString trimmed = text.trimmed();
    const QString fault = trimmed.startsWith(QLatin1Char('{')) ? ReadJson(trimmed.toUtf8(), read) : ReadIni(text, read);
    if (!fault.isEmpty())
        return fail(fault);
    // A file without any area key is fine and skips this check. For a beam, 0 is what a field
    // holds when its key never came: beam_length = 180 alone leaves the width at 0, and the
    // message then names the missing partner instead of the width's limit.
    if (read.samplingArea.isSet())
        if (const QString problem = SamplingAreaProblem(read.samplingArea); !problem.isEmpty())
            return fail(read.samplingArea.kind == SamplingArea::Kind::Beam
                                && (read.samplingArea.beamLengthMm == 0 || read.samplingArea.beamWidthMm == 0)
                            ? QStringLiteral("beam_length und beam_width gehören zusammen; es fehlt eines")
                            : problem);
    // Blanks inside quotes or in a JSON string survive the readers and are taken off here.
    read.name = read.name.trimmed();
    read.institution = read.institution.trimmed();
    // The one place where the caller's station changes; each fault has returned before it.
    station = read;
    return true;
}

} // namespace tropolux
