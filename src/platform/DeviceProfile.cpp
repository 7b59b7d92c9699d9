/*
 * Supplies the built-in device descriptions and translates hardware identifiers into model names.
 * A named profile starts from the member defaults and overrides just what differs, so changing a
 * default in the struct also changes the profiles that leave that field alone.
 */
#include "platform/DeviceProfile.h"

#include <cstdlib>
#include <map>

namespace platform {

std::optional<DeviceProfile> DeviceProfile::named(const std::string& name) {
    DeviceProfile profile;
    // "phone" is exactly the defaults. The tablet below changes idiom, size and model but keeps,
    // for example, the default system version and scale.
    if (name == "phone")
        return profile;
    if (name == "phone-4in") {
        profile.screenSize = {320, 568};
        profile.modelIdentifier = "iPhone7,2";
        return profile;
    }
    if (name == "tablet") {
        profile.idiom = DeviceIdiom::Tablet;
        profile.screenSize = {768, 1024};
        profile.modelIdentifier = "iPad3,4";
        return profile;
    }
    // Names must match exactly; an unknown one gives none rather than falling back to the phone.
    return std::nullopt;
}

double DeviceProfile::systemVersionValue() const {
    // strtod reads the longest leading number and ignores the rest, so "7.1.2" stops at the second
    // dot and gives 7.1. Text without a leading number gives 0.
    return std::strtod(systemVersion.c_str(), nullptr);
}

std::string DeviceModelLookup::modelName(const std::string& identifier) {
    // Built once, on the first call, and shared by later calls. Several identifiers may share one
    // model name, so the table cannot be turned round to find an identifier.
    static const std::map<std::string, std::string> names = {
        {"iPhone1,1", "iPhone 2G"},      {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},       {"iPhone3,2", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},      {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5C"},      {"iPhone5,4", "iPhone 5C"},      {"iPhone6,1", "iPhone 5S"},
        {"iPhone6,2", "iPhone 5S"},      {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},
        {"iPod1,1", "iPod Touch 1G"},    {"iPod2,1", "iPod Touch 2G"},    {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},    {"iPod5,1", "iPod Touch 5G"},    {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2G"},          {"iPad2,2", "iPad 2G"},          {"iPad2,3", "iPad 2G"},
        {"iPad2,4", "iPad 2G"},          {"iPad2,5", "iPad Mini"},        {"iPad2,6", "iPad Mini"},
        {"iPad2,7", "iPad Mini"},        {"iPad3,1", "iPad 3G"},          {"iPad3,2", "iPad 3G"},
        {"iPad3,3", "iPad 3G"},          {"iPad3,4", "iPad 4G"},          {"iPad3,5", "iPad 4G"},
        {"iPad3,6", "iPad 4G"},          {"iPad4,1", "iPad Air"},         {"iPad4,2", "iPad Air"},
        {"iPad4,4", "iPad Mini Retina"}, {"iPad4,5", "iPad Mini Retina"}, {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    auto it = names.find(identifier);
    return it == names.end() ? "Unknown iOS device" : it->second;
}

}  // namespace platform
