#pragma once
// The program's own files as an ordinary user meets them: the tests run as
// root, who may read and write any file whatever its permission bits. An
// ordinary user is the system's "nobody" (65534), whose files a test makes
// in a folder of its own that nobody may enter.
#include <QString>

#include <functional>

namespace kro::test {

inline constexpr unsigned kOrdinaryUser = 65534;

// While it lives, this process acts as the ordinary user (real and
// effective ids; root stays the saved id, so the end gives root back).
// Where the tests do not run as root they run as an ordinary user already,
// and nothing changes. ok(): the process is an ordinary user now.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_switched = false;
    bool m_ok = false;
};

// Gives path (and, for a folder, all below it) to the ordinary user, as a
// folder of that user's own would be; true where it is the ordinary
// user's now (also when the tests run as one already).
bool giveToOrdinaryUser(const QString& path);
// Opens path's folders above it to everyone (search only), so that the
// ordinary user can reach path.
bool letOrdinaryUserReach(const QString& path);
// A child-process modifier that makes a program started by QProcess run
// as the ordinary user (its groups dropped); nothing where the tests do not
// run as root.
std::function<void()> runAsOrdinaryUser();

} // namespace kro::test
