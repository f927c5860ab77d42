// What each display kind fits its markers to, for the kinds table: the spans
// its plots cover, computed as the plots compute them.
#pragma once

namespace display {

void fit_time_and_response_markers();  // marker 2 within the record, the response's bins
void fit_present_response_markers();   // the response's bins, when there is one
void fit_impedance_markers();
void fit_driver_data_markers();  // impedance and response
void fit_cal_curve_markers();
void fit_transfer_product_markers();
void fit_mic_curve_markers();

}  // namespace display
