// The validation status the running bundle supports; neutral until its metadata is known, or without an engine.
import { useEngineMetadata } from '@/shell/use-engine-metadata';
import { VALIDATION_NEUTRAL, validationStatus, type ValidationStatus } from './validation-figures';

export function useValidationStatus(): ValidationStatus {
  const metadata = useEngineMetadata();
  return metadata ? validationStatus(metadata) : VALIDATION_NEUTRAL;
}
