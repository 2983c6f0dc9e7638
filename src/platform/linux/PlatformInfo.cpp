// Placeholder so the platform library always has a translation unit.
namespace qv::platform {
const char* PlatformName() noexcept
{
    return "linux";
}
} // namespace qv::platform
