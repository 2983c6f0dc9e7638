// Placeholder so the platform library always has a translation unit.
namespace qv::platform {
const char* PlatformName() noexcept
{
    return "windows";
}
} // namespace qv::platform
