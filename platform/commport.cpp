// Placeholder: replaced by the serial port layer.
