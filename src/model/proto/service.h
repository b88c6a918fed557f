/*
 * Declares the records exchanged in a service request to the fiscal data operator and in its
 * response, plus the registration data the response carries. Each struct composes smaller ones by
 * value and lists its members in FISCORA_JSON_MEMBERS, so nested records are read and written as
 * nested objects. The request gathers communication quality, security statistics, an offline
 * period, software and module descriptions, flags, a marker and registration data. The response
 * returns TRegInfo, bound taxation, the last document's numbers, auxiliary pairs and ticket ads.
 */
#pragma once

// Service exchanges with the fiscal data operator and the registration data
// (`TRegInfo`) that responses and the register object carry.

#include <cstdint>
#include <string>
#include <vector>

#include "model/proto/bind_taxation.h"
#include "model/proto/common.h"
#include "model/proto/reginfo.h"

namespace proto::service {

// Registration data of the register, its point of sale and its organisation.
struct TRegInfo : TAbstractProtoBufClass {
  // The three parts are held by value, so a default-constructed TRegInfo always carries all three,
  // each in its own default state.
  reginfo::TKkmRegInfo kkm;
  reginfo::TPosRegInfo pos;
  reginfo::TOrgRegInfo org;
  FISCORA_JSON_MEMBERS(TRegInfo, FJ_PROP(kkm), FJ_PROP(pos), FJ_PROP(org))
};

// The three figures are unsigned 32-bit counters that start at zero; their units are not fixed by
// this header.
struct TCommQuality : TAbstractProtoBufClass {
  uint32_t avg_connect_time = 0;
  uint32_t avg_ping = 0;
  uint32_t loss_ratio = 0;
  FISCORA_JSON_MEMBERS(TCommQuality, FJ_PROP(avg_connect_time), FJ_PROP(avg_ping),
                       FJ_PROP(loss_ratio))
};

// Latitude and longitude are signed, so positions on either side of zero can be held; both start
// at 0.
struct TGeoPosition : TAbstractProtoBufClass {
  int32_t latitude = 0;
  int32_t longitude = 0;
  FISCORA_JSON_MEMBERS(TGeoPosition, FJ_PROP(latitude), FJ_PROP(longitude))
};

struct TSecurityStats : TAbstractProtoBufClass {
  TGeoPosition geo_position;
  std::string os_version;
  FISCORA_JSON_MEMBERS(TSecurityStats, FJ_PROP(geo_position), FJ_PROP(os_version))
};

struct TOfflinePeriod : TAbstractProtoBufClass {
  common::TDateTime begin_time;
  common::TDateTime end_time;
  FISCORA_JSON_MEMBERS(TOfflinePeriod, FJ_PROP(begin_time), FJ_PROP(end_time))
};

// Unlike TRegInfo, this carries only the kkm and org parts, with no point-of-sale part.
struct TServiceRequestRegInfo : TAbstractProtoBufClass {
  reginfo::TKkmRegInfo kkm;
  reginfo::TOrgRegInfo org;
  FISCORA_JSON_MEMBERS(TServiceRequestRegInfo, FJ_PROP(kkm), FJ_PROP(org))
};

struct TDeviceInformation : TAbstractProtoBufClass {
  std::string manufacturer;
  std::string model;
  std::string firmware_version;
  FISCORA_JSON_MEMBERS(TDeviceInformation, FJ_PROP(manufacturer), FJ_PROP(model),
                       FJ_PROP(firmware_version))
};

struct TModuleInformation : TAbstractProtoBufClass {
  std::string name;
  std::string version;
  std::string build_info;
  TDeviceInformation device_info;
  // A free list of key-value pairs for module details that have no member of their own.
  fiscora::json::ObjectList<common::TKeyValuePair> extended_infoList;
  std::string build_arch;
  FISCORA_JSON_MEMBERS(TModuleInformation, FJ_PROP(name), FJ_PROP(version), FJ_PROP(build_info),
                       FJ_PROP(device_info), FJ_PROP(extended_infoList), FJ_PROP(build_arch))
};

struct TSoftwareInformation : TAbstractProtoBufClass {
  fiscora::json::ObjectList<TModuleInformation> module_infosList;
  std::string hardware_arch;
  std::string os_family;
  std::string os_version;
  std::string os_extended_info;
  std::string runtime_version;
  // Zero until set; it is mapped like every other member, so a zero value is written too.
  uint32_t partner_id = 0;
  FISCORA_JSON_MEMBERS(TSoftwareInformation, FJ_PROP(module_infosList), FJ_PROP(hardware_arch),
                       FJ_PROP(os_family), FJ_PROP(os_version), FJ_PROP(os_extended_info),
                       FJ_PROP(runtime_version), FJ_PROP(partner_id))
};

struct TServiceRequest : TAbstractProtoBufClass {
  TCommQuality comm_quality;
  TSecurityStats security_stats;
  TOfflinePeriod offline_period;
  uint32_t nomenclature_version = 0;
  fiscora::json::ObjectList<common::TTicketAdInfo> ticket_ad_infosList;
  bool get_reg_info = false;
  bool get_binded_taxation = false;
  // A 64-bit value that starts at 0; nothing in this header gives it a meaning.
  uint64_t marker = 0;
  // Raw bytes kept beside the structured software_information below; both appear in the member
  // list, so either one can be filled.
  std::vector<uint8_t> software_information_old;
  TSoftwareInformation software_information;
  TServiceRequestRegInfo reg_info;
  fiscora::json::ObjectList<common::TKeyValuePair> auxiliaryList;
  // The macro names every member in declaration order, so a member added above must also be added
  // here or it will not be mapped.
  FISCORA_JSON_MEMBERS(TServiceRequest, FJ_PROP(comm_quality), FJ_PROP(security_stats),
                       FJ_PROP(offline_period), FJ_PROP(nomenclature_version),
                       FJ_PROP(ticket_ad_infosList), FJ_PROP(get_reg_info),
                       FJ_PROP(get_binded_taxation), FJ_PROP(marker),
                       FJ_PROP(software_information_old), FJ_PROP(software_information),
                       FJ_PROP(reg_info), FJ_PROP(auxiliaryList))
};

// Its widths match fr_shift_number (32-bit) and printed_document_number (64-bit) in the ticket
// request.
struct TLastDocumentInfo : TAbstractProtoBufClass {
  uint32_t fr_shift_number = 0;
  uint64_t printed_document_number = 0;
  FISCORA_JSON_MEMBERS(TLastDocumentInfo, FJ_PROP(fr_shift_number),
                       FJ_PROP(printed_document_number))
};

struct TServiceResponse : TAbstractProtoBufClass {
  TRegInfo reg_info;
  bind_taxation::TBindedTaxation binded_taxation;
  TLastDocumentInfo last_document_info;
  fiscora::json::ObjectList<common::TKeyValuePair> auxiliaryList;
  // A plain std::vector mapped with FJ_FIELD, while auxiliaryList above is an ObjectList mapped
  // with FJ_PROP.
  std::vector<common::TTicketAd> ticket_adsList;
  FISCORA_JSON_MEMBERS(TServiceResponse, FJ_PROP(reg_info), FJ_PROP(binded_taxation),
                       FJ_PROP(last_document_info), FJ_PROP(auxiliaryList),
                       FJ_FIELD(ticket_adsList))
};

}  // namespace proto::service
