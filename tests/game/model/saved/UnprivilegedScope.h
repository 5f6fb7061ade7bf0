#pragma once

// File permissions in tests. The tests may run as root, whom no read permission
// stops; this scope takes the effective user "nobody" for its lifetime (the real user
// stays root, so the scope can give the rights back), and makes the folders down to
// the given one passable for that user. When the tests run as an ordinary user the
// scope does nothing: that user's own permissions already apply.

#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class UnprivilegedScope {
public:
    explicit UnprivilegedScope(const std::filesystem::path& folder)
    {
        if (::geteuid() != 0) {
            m_ready = true;
            return;
        }
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody || nobody->pw_uid == 0)
            return;
        // Every folder on the way must let the unprivileged reader through. It keeps root's
        // group, so the group's search right is the one that counts for it in a folder of
        // that group (a clone made by `mktemp -d` is 0700: giving others the right alone
        // still shut it out).
        constexpr mode_t kSearch = S_IXGRP | S_IXOTH;
        for (std::filesystem::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
            struct stat info { };
            if (::stat(p.c_str(), &info) == 0 && (info.st_mode & kSearch) != kSearch)
                ::chmod(p.c_str(), (info.st_mode & 07777) | kSearch);
        }
        m_dropped = ::seteuid(nobody->pw_uid) == 0;
        m_ready = m_dropped;
    }
    ~UnprivilegedScope()
    {
        if (m_dropped)
            (void)::seteuid(0);
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // False when the rights could not be given up (no "nobody" user): skip the test.
    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
    bool m_dropped = false;
};
