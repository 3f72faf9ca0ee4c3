// The form's review status: Cross Lab offers the first two as toggle chips, the workspace all four in a selector.
import { useId } from 'react';
import { useTranslate } from '@/i18n/language';
import type { ReviewStatus } from '@/services/candidate-types';
import { Button } from '@/shell/ui/button';
import { labelClasses } from '@/shell/ui/label';
import { Select, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { STATUS_OPTIONS } from './candidate-form';
import { OptionItems } from './OptionItems';

const CHIP_STATUSES = STATUS_OPTIONS.slice(0, 2);

interface ReviewStatusFieldProps {
  label: string;
  chips: boolean;
  value: ReviewStatus;
  onChange: (value: ReviewStatus) => void;
}

export function ReviewStatusField({ label, chips, value, onChange }: ReviewStatusFieldProps) {
  const { t } = useTranslate();
  const statusId = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <span id={statusId} className={labelClasses}>
        {t(label)}
      </span>
      {chips ? (
        <div role="group" aria-labelledby={statusId} className="flex gap-2">
          {CHIP_STATUSES.map(({ value: status, label: statusLabel }) => (
            <Button
              key={status}
              size="sm"
              variant={value === status ? 'default' : 'outline'}
              aria-pressed={value === status}
              className="rounded-full"
              onClick={() => onChange(status)}
            >
              {t(statusLabel)}
            </Button>
          ))}
        </div>
      ) : (
        <Select value={value} onValueChange={(next) => onChange(next as ReviewStatus)}>
          <SelectTrigger aria-labelledby={statusId} className="w-44">
            <SelectValue />
          </SelectTrigger>
          <OptionItems options={STATUS_OPTIONS} />
        </Select>
      )}
    </div>
  );
}
