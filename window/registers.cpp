// Placeholder: replaced by the register map.
