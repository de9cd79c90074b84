#pragma once
// IP geolocation: asks the configured public service (section [geolocation],
// HTTPS with certificate and host checks by default) about the PC's public
// address and fills the login IP data of the investor. Synchronous; never
// reports: a failed request leaves the previous data.
#include <QByteArray>
#include <QString>

struct RInvestor;
class ProgramState;

namespace geo {

struct Request {
    QString url;            // full URL of the JSON document (path "/json")
    QString caFile;         // PEM authorities to trust instead of the system store; empty = system
    int timeoutMs = 10000;  // the whole request
};
// The [geolocation] section of the current configuration.
Request RequestFromConfig();

struct Answer {
    bool transferred = false;  // an HTTP answer arrived
    long status = 0;           // its status code
    QByteArray body;
};
// One GET with the client's Accept headers; no exception escapes.
Answer Fetch(const Request& request);

// Applies a status-200 answer to the login IP fields: each of the ten keys
// becomes "N/A" unless it is a member of the answer's top-level object, in
// which case its text is taken; then each field is enciphered.
// Date_of_Login becomes the PC clock's date and time in the user's format.
// A body that is not a JSON object counts as an object without members.
void ApplyAnswer(RInvestor& investor, const QByteArray& body);

enum class Status {
    Updated,     // status 200: the login IP data were replaced
    NoAnswer,    // no HTTP answer: nothing changed
    Refused,     // another status: nothing changed
};
// Fetch + ApplyAnswer on the state's investor (the ten fields and the date
// change together).
Status IPDetails(ProgramState& state, const Request& request = RequestFromConfig());

} // namespace geo
